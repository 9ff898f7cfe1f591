// Precompiled headers of the application and its tests: the Qt classes most of their
// files use. Whole modules would make the header several times larger, and loading it
// would then cost more than it saves in the many small files.
#include "pch_core.h"
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFuture>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <QtConcurrentRun>
