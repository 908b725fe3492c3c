// Window toolkits outside the GTK backend.
#pragma once

#include <JavaScriptCore/JavaScript.h>              // reported
#include <gdk-pixbuf/gdk-pixbuf.h>                  // reported
#include <gdk/gdkx.h>                               // reported
#include <gtk/gtk.h>                                // reported
#include <libayatana-appindicator/app-indicator.h>  // reported
#include <libsoup/soup.h>                           // reported
#include <webkit/webkit.h>                          // reported
#include <webkit2/webkit2.h>                        // reported
