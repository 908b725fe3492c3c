#include "shell/gtk/builtin/tray_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libayatana-appindicator/app-indicator.h>
