// Includes that climb out of the exported folders.
#include <../src/shell/gtk/gtk_backend.h>                // reported
#include "../shell/gtk/gtk_backend.h"                    // reported
#include "/usr/include/webkitgtk-4.1/webkit2/webkit2.h"  // reported
#include "platform/../file_manager/browse.h"             // reported
#include "shell/./gtk/gtk_backend.h"                     // reported
#if __has_include("../shell/builtin/posix_path.h")       // reported
#endif
#include "shell/backend.h"
#define BACKEND "../shell/gtk/gtk_backend.h"
#include BACKEND  // reported
