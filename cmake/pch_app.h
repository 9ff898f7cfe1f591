// Precompiled headers of the application and its tests.
#include "pch_core.h"
#include <QtConcurrent>
#include <QtNetwork>
#include <QtWidgets>
