// A unit with a static constructor, which an operator object cannot run.
#include <stdlib.h>

static int initialised = rand();

extern "C" int constructorFixture(void) { return initialised; }
