/* Forced into every FreeType source of the web build: its module list is
   freetype-ftmodule.h (beside this file, on the include path) instead of FreeType's own. */
#define FT_CONFIG_MODULES_H "freetype-ftmodule.h"
