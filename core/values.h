// Parameter values for every host: the typed records of core/valueRecords.h,
// read and written through the catalogue's parameters.
//
// One parameter path for every host: fxhost, the frei0r plug-ins and the MLT
// module read a value through valueTake, over a parameter of the catalogue or
// one built from a loaded plug-in's descriptor. fxhost refuses what is unknown or
// out of range; the frei0r plug-ins and the MLT module clamp it and report it
// once per instance, in the same words.
//
// Failure rule: functions that can fail return bool and fill *error with a
// message for the user; nothing else fails.
#pragma once
#include <stdint.h>

#include <string>

#include "core/catalogue.h"
#include "core/valueRecords.h"

// The initial values, as the declaration gives them (hidden ones too).
void valuesDefault(const CatalogueOperator* op, PluginValues* values);

// The listed parameter with this key, or null.
const CatalogueParam* valueParam(const CatalogueOperator* op, const char* key, int32_t* index);

// The plug-in's picture parameter (PARAM_PICTURE; there is at most one), or null.
const CatalogueParam* valuePicture(const CatalogueOperator* op);

// A choice's item named by text (its key; case does not matter), or by its
// position as a decimal number: the position, or -1 when text names no item.
int32_t valueItem(const CatalogueParam* param, const char* text);

// The rule of the hosts that clamp (the frei0r plug-ins, the MLT module): a
// choice's item as valueItem finds it, a number of items clamped to the items,
// a number clamped to its range. False, *value untouched, for text that is
// neither (the caller warns, naming valueRange).
bool valueChoose(const CatalogueParam* param, const char* text, int32_t* value);

// The field order as a choice, for hosts that let the user set it: its items
// "progressive", "top first", "bottom first" in FieldOrder's order.
extern const CatalogueParam fieldOrderChoice;

// The MLT module's `reverse` switch of a transition, a number 0 (off) or 1: the
// transition runs the other way from the one its frames give it.
extern const CatalogueParam reverseSwitch;

// text as the parameter's value: a choice's item key or position, a number's
// decimal integer within its range (with decimals: a decimal number, such as
// "2.5", rounded to its units; a picture takes any text and its value is 0). Fails with a message that names what is
// allowed ("wear is 0 to 100, not 200"; "direction is forward or reverse, not
// 'backwards'").
bool valueParse(const CatalogueParam* param, const char* text, int32_t* value, std::string* error);

// How a host takes a value it cannot read as it is: fxhost refuses it, the
// frei0r plug-ins and the MLT module bring it into range.
enum ValueRule : int32_t { VALUE_REFUSE = 0, VALUE_CLAMP = 1 };

// text (null counts as "") as the parameter's value under the host's rule. True
// when text is a value valueParse reads, *value set. Otherwise false with a
// message for the user: under VALUE_REFUSE valueParse's ("wear is a whole number
// from 0 to 100, not '200'"), *value untouched; under VALUE_CLAMP the same words
// and what is used instead ("...; using 100"): valueChoose's value, or else *value
// as it was ("...; using colour").
bool valueTake(const CatalogueParam* param, const char* text, ValueRule rule, int32_t* value,
               std::string* message);

// The value brought into the parameter's range (a choice's positions, a number's
// minimum to maximum).
int32_t valueClamp(const CatalogueParam* param, int64_t value);

// The value as a user reads and types it: the item key, or the number ("2.5" for
// 250 at two decimals).
std::string valueFormat(const CatalogueParam* param, int32_t value);

// What the parameter takes: "0 to 100", or "forward, reverse".
std::string valueRange(const CatalogueParam* param);
