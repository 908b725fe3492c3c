// The shell's core reaching GTK and its own backend.
#include <gtk/gtk.h>  // reported

#include "builtin/posix_path.h"  // reported: beside the including file, past the exported folders
