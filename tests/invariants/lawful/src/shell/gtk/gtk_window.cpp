#include "shell/gtk/gtk_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/backend.h"
