/*
 * Converts parameter values between the text a user types and the int32_t units kept in a slot,
 * guided by the parameter's catalogue record. Reading comes in two degrees: valueParse refuses
 * what is out of range, while valueChoose pulls it to the nearest bound. valueTake tries the
 * strict reading first and, if its rule allows, falls back on the lenient one. Both share the same
 * number and item readers, so they differ in the treatment of range and not of syntax.
 */
#include "core/values.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <charconv>

#include "core/fieldPlan.h"

// The same values, by name and by slot.
static_assert(sizeof(PluginValues) == CATALOGUE_MAX_PARAMS * sizeof(int32_t),
              "a values record has one int32_t per parameter");
// Film's fourth field must be slot[3], at byte 12, or access by name and by slot would reach
// different values.
static_assert(offsetof(FilmValues, weave) == 3 * sizeof(int32_t), "fields in declaration order");

void valuesDefault(const CatalogueOperator* op, PluginValues* values)
{
    // Slots past the plug-in's last parameter stay 0.
    memset(values, 0, sizeof *values);
    for (int32_t i = 0; i < op->paramCount && i < CATALOGUE_MAX_PARAMS; ++i)
        values->slot[i] = op->params[i].initial;
}

// The index counts hidden parameters too, so it is the slot number as well as the position in
// params. It is written only when the key is found.
const CatalogueParam* valueParam(const CatalogueOperator* op, const char* key, int32_t* index)
{
    for (int32_t i = 0; i < op->paramCount; ++i)
        if (op->params[i].listed && strcmp(op->params[i].key, key) == 0) {
            if (index != nullptr)
                *index = i;
            return &op->params[i];
        }
    return nullptr;
}

const CatalogueParam* valuePicture(const CatalogueOperator* op)
{
    for (int32_t i = 0; i < op->paramCount; ++i)
        if (op->params[i].type == PARAM_PICTURE)
            return &op->params[i];
    return nullptr;
}

// A decimal integer, the whole of text; false for anything else.
static bool decimal(const char* text, int64_t* n)
{
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    // strtoll would skip leading blanks, so a digit is required right after the optional sign;
    // this also refuses an empty text.
    if (*p < '0' || *p > '9')
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end;
    const long long v = strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return false;
    *n = v;
    return true;
}

// A number with param's decimals, the whole of text ("2.5", "-1", "1e1"; in any
// locale the C locale's decimal point), in the
// parameter's units rounded to nearest and kept within int64 bounds; false for
// anything else. Without decimals, a decimal integer as above.
static bool numberUnits(const CatalogueParam* param, const char* text, int64_t* n)
{
    if (param->decimals <= 0)
        return decimal(text, n);
    // from_chars reads the C locale's form whatever the process's locale is.
    const char* p = text + (*text == '+');
    // from_chars takes no leading plus, so one was skipped above; a minus is then accepted only as
    // the very first character, which refuses "+-5".
    if ((*p < '0' || *p > '9') && *p != '.' && (*p != '-' || p != text))
        return false;
    const char* end = p + strlen(p);
    double d = 0.0;
    const std::from_chars_result read = std::from_chars(p, end, d);
    if (read.ec != std::errc() || read.ptr != end || !isfinite(d))
        return false;
    // With 2 decimals "2.5" becomes 250, and "0.125" becomes 13 because llround takes halves away
    // from zero. Results too large for llround are replaced by values still far outside int32_t,
    // so they fail a range check or clamp to the right end.
    const double units = d * pow(10.0, param->decimals);
    *n = units >= 9e18 ? INT64_MAX / 2 : units <= -9e18 ? INT64_MIN / 2 : llround(units);
    return true;
}

// Keys are compared first, without regard to case, then the text is tried as a position from 0. A
// key that looks like a number therefore wins over the position. Returns -1 when neither fits.
int32_t valueItem(const CatalogueParam* param, const char* text)
{
    if (param->type != PARAM_CHOICE || text == nullptr)
        return -1;
    for (int32_t i = 0; i < param->itemCount; ++i)
        if (strcasecmp(param->items[i].key, text) == 0)
            return i;
    int64_t n;
    if (decimal(text, &n) && n >= 0 && n < param->itemCount)
        return (int32_t)n;
    return -1;
}

bool valueChoose(const CatalogueParam* param, const char* text, int32_t* value)
{
    if (text == nullptr)
        return false;
    int64_t n;
    if (param->type == PARAM_CHOICE) {
        const int32_t item = valueItem(param, text);
        if (item >= 0) {
            *value = item;
            return true;
        }
    }
    // A choice whose text names no item still gets here: with three items, "7" clamps to item 2
    // and "-1" to item 0. Text that is not a number leaves *value as it was.
    if (param->type == PARAM_PICTURE || !numberUnits(param, text, &n))
        return false;
    *value = valueClamp(param, n);
    return true;
}

// The item positions equal the FieldOrder numbers, so the items must keep this order for a chosen
// value to serve as a FieldOrder.
const CatalogueParam fieldOrderChoice = {
    PARAM_CHOICE,
    0,
    0,
    0,
    1,
    "field order",
    "Field order",
    "How a frame holds its picture: progressive, or interlaced with the top or the bottom field "
    "first. An interlaced frame is split into its two fields, rendered one after the other in "
    "that order, each at its own position, and woven back.",
    0,
    2,
    FIELD_ORDER_PROGRESSIVE,
    3,
    {{0, "progressive", "Progressive"},
     {0, "top first", "Top field first"},
     {0, "bottom first", "Bottom field first"}},
    0,
    0};

// A number from 0 to 1 and not a choice, so its text is "0" or "1"; words such as "on" are
// refused.
const CatalogueParam reverseSwitch = {
    PARAM_NUMBER,
    0,
    0,
    0,
    1,
    "reverse",
    "Swap outgoing and incoming",
    "Off, the transition runs from the clip that ends to the clip that begins, as the tracks' "
    "playlists show them (a same-track mix, a composition at the end of the upper clip), and "
    "where they do not tell, from the first track (a_track) to the second (b_track). On, the "
    "other way round.",
    0,
    1,
    0,
    0,
    {},
    0,
    0};

// Takes 64 bits so that a number beyond int32_t is compared before it is narrowed.
int32_t valueClamp(const CatalogueParam* param, int64_t value)
{
    if (param->type == PARAM_PICTURE)
        return 0;
    const int64_t low = param->type == PARAM_CHOICE ? 0 : param->minimum;
    const int64_t high = param->type == PARAM_CHOICE ? param->itemCount - 1 : param->maximum;
    return (int32_t)(value < low ? low : value > high ? high : value);
}

// A number in units of 10^-decimals as a user types it: "-1", "2.5" (a point in
// any locale).
static std::string unitsText(int32_t value, int32_t decimals)
{
    if (decimals <= 0)
        return std::to_string(value);
    int64_t scale = 1;
    for (int32_t i = 0; i < decimals; ++i)
        scale *= 10;
    // Widened before negation, as INT32_MIN has no positive int32_t counterpart.
    const int64_t magnitude = value < 0 ? -(int64_t)value : value;
    // The sign is written apart because the whole part can be 0: -50 at 2 decimals is "-0.5".
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / scale);
    // Adding scale keeps the fraction's leading zeros: 105 at 2 decimals gives 5 + 100 = "105",
    // and dropping the first digit leaves "05", so the text is "1.05".
    std::string fraction = std::to_string(magnitude % scale + scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

std::string valueRange(const CatalogueParam* param)
{
    if (param->type == PARAM_PICTURE)
        return "a file name";
    if (param->type != PARAM_CHOICE)
        return unitsText(param->minimum, param->decimals) + " to " +
               unitsText(param->maximum, param->decimals);
    std::string items;
    for (int32_t i = 0; i < param->itemCount; ++i)
        items += (i ? ", " : "") + std::string(param->items[i].key);
    return items;
}

// A choice position outside the items is printed as a number, so the item array is not read beyond
// its count.
std::string valueFormat(const CatalogueParam* param, int32_t value)
{
    if (param->type == PARAM_CHOICE)
        return value >= 0 && value < param->itemCount ? param->items[value].key
                                                      : std::to_string(value);
    if (param->type == PARAM_PICTURE)
        return "";
    return unitsText(value, param->decimals);
}

// On failure *value is untouched and *error says what would be accepted; on success *error is
// untouched. A number's text must not be null, which valueTake sees to.
bool valueParse(const CatalogueParam* param, const char* text, int32_t* value, std::string* error)
{
    if (param->type == PARAM_CHOICE) {
        const int32_t item = valueItem(param, text);
        if (item >= 0) {
            *value = item;
            return true;
        }
        *error =
            std::string(param->key) + " is one of " + valueRange(param) + ", not '" + text + "'";
        return false;
    }
    if (param->type == PARAM_PICTURE) {  // the text is the value: nothing to check here
        *value = 0;
        return true;
    }
    int64_t n;
    // Both bounds are allowed, and the check comes before the cast, so the narrowing cannot change
    // the number.
    if (numberUnits(param, text, &n) && n >= param->minimum && n <= param->maximum) {
        *value = (int32_t)n;
        return true;
    }
    *error = std::string(param->key) + " is a " +
             (param->decimals > 0 ? "number" : "whole number") + " from " + valueRange(param) +
             ", not '" + text + "'";
    return false;
}

// True means the text was taken exactly as given. False can still come with a new *value under
// VALUE_CLAMP, so the result alone does not tell whether *value changed.
bool valueTake(const CatalogueParam* param, const char* text, ValueRule rule, int32_t* value,
               std::string* message)
{
    if (text == nullptr)
        text = "";
    if (valueParse(param, text, value, message))
        return true;
    if (rule == VALUE_CLAMP) {
        // For a range of 0 to 100, "250" stores 100 and the message ends in "; using 100". Where
        // the text is no number at all, *value keeps what the caller put there and the message
        // names that, so it must be set beforehand.
        valueChoose(param, text, value);
        *message += "; using " + valueFormat(param, *value);
    }
    return false;
}
