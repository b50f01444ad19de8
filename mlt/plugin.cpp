// One plug-in's record: compiled with MLT_OPERATOR (its operator's name),
// MLT_KIND (the kind that renders it) and MLT_PLUGIN_SYMBOL (mltPlugin_<name>).
#include "kinds/pictureKind.h"

extern "C" {
extern const KindPlugin MLT_PLUGIN_SYMBOL;
const KindPlugin MLT_PLUGIN_SYMBOL = {MLT_OPERATOR, &MLT_KIND};
}
