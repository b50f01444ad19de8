// The plug-ins' declarations as data that native code can read: for every plug-in
// its file name, class, identification text (its version line) and a paragraph on
// what it looks like, and one line of it for the editors' lists; for every parameter its
// ids, command-line key, name,
// plain-words description, range and default or items. fxhost takes its texts
// from here; a frei0r layer can take its parameter info from here.
//
// Each plug-in is declared once, in its folder's .def file (plugins/<name>/), and the same
// declaration gives the operator's records (operator/defineOperator.h) and this
// catalogue (catalogue.cpp), so the two cannot disagree. The forms:
//
//   OPERATOR(plugin, class, ident, summary, description, parameters)
//       plugin: the library's file name (fx1_film); class: TRANSITION or EFFECT;
//       ident: the identification text of OPTAG_IDENT; summary: what it does, in
//       one short line of at most 48 characters (Kdenlive shows it on one line,
//       with the service's name after it); description: what the plug-in looks like, in full (fxhost and
//       MLT's metadata); parameters: the forms below, in tag-list order.
//   CHOICE(record, label, option, key, name, description, items)
//       a ChoiceParam (static `record` in the operator unit) with its label id and
//       option word, initial value 0; items: ITEM(id, key, name) forms, in order.
//   HIDDEN_CHOICE(...)
//       the same, but the tag list does not name the record: no host sees it.
//   NUMBER(record, label, minimum, maximum, initial, key, name, description)
//       a NumberParam; its second id is label + 1.
//   INERT_NUMBER(...)
//       the same, for a number that changes nothing in the picture and is kept
//       for the plug-ins' format: every host still takes it, but the editors
//       leave it out of their panels.
//
// A plug-in of the native hosts only (a NATIVE entry of plugins/plugins.def) is
// declared with NATIVE_OPERATOR and may use two forms that no i386 plug-in has:
//
//   NATIVE_OPERATOR(plugin, class, summary, description, parameters)
//       plugin: its frei0r plug-in's name (fieldfx_matte); no identification text.
//   PICTURE(record, key, name, description)
//       a file the user names (PARAM_PICTURE). Its value slot holds 0: the hosts
//       hand the text to the kind (PictureKind.setText), at most one a plug-in.
//   DECIMAL(record, decimals, minimum, maximum, initial, key, name, description)
//       a number with that many decimals: a PARAM_NUMBER whose value slot, range
//       and initial value count units of 10^-decimals (-100 for -1.00 at 2).
//
// Their parameters have no host text ids (0): no i386 host shows them.
// key is the name on fxhost's command line (--set wear=60), name what a user
// reads. The matte wipes are one line each of wipes.def (plugins/wipes/wipeDeclaration.h
// turns a line into these forms).
#pragma once
#include <stdint.h>

#include "core/operator.h"
#include "core/valueRecords.h"  // checks first that no declaration has too many parameters

enum : int32_t { CATALOGUE_MAX_PARAMS = PLUGIN_MAX_PARAMS, CATALOGUE_MAX_ITEMS = 8 };

// Beside the operators' PARAM_CHOICE and PARAM_NUMBER: a file the user names.
enum : int16_t { PARAM_PICTURE = 16 };

struct CatalogueItem {
    int32_t id;        // host text id, as in the record's item list
    const char* key;   // "deep-sepia"
    const char* name;  // "Deep sepia"
};

struct CatalogueParam {
    int16_t type;      // PARAM_CHOICE, PARAM_NUMBER or PARAM_PICTURE
    int16_t labelId;   // host text id of the label
    int32_t option;    // the record's option word
    int32_t secondId;  // numbers: label id + 1; choices: 0
    int32_t listed;    // 0: a record the tag list does not name
    const char* key;
    const char* name;
    const char* description;
    // Numbers: the record's range and initial value. Choices: 0, the last item's
    // position, and the initial item's position.
    int32_t minimum;
    int32_t maximum;
    int32_t initial;
    int32_t itemCount;  // choices
    CatalogueItem items[CATALOGUE_MAX_ITEMS];
    int32_t decimals;  // numbers: the value counts units of 10^-decimals
    int32_t inert;     // 1: changes nothing in the picture (INERT_NUMBER)
};

struct CatalogueOperator {
    const char* plugin;      // "fx2_fly"
    uint32_t operatorClass;  // OPCLASS_TRANSITION or OPCLASS_EFFECT
    const char* ident;       // "$Id: fly.c,v 1.1 1998/02/11 14:03:27 fxdev Exp $"
    const char* summary;     // one line: "Matte wipe: diagonal bands, strip by strip"
    const char* description;
    int32_t paramCount;  // listed ones in tag-list order, hidden ones where declared
    CatalogueParam params[CATALOGUE_MAX_PARAMS];
    int32_t nativeOnly;  // 1: no i386 plug-in (NATIVE_OPERATOR); ident is ""
};

// The plug-ins in declaration order: the matte wipes, then Bouncer, the cube, Film,
// then the native hosts' matte.
int32_t catalogueCount(void);
const CatalogueOperator* catalogueOperator(int32_t index);

// The plug-in with that file name (without ".so"), or null.
const CatalogueOperator* catalogueFind(const char* plugin);
