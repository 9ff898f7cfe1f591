# Precompiled headers: most of a translation unit's compile time went into parsing the
# same Qt headers again, in each of several hundred sources and tests. Each list holds
# system headers only, never the project's own: a changed project header must not
# rebuild the precompiled header and with it every object of the build.
#
# A target either precompiles a list itself or reuses the header of a target compiled
# with the same flags (target_precompile_headers REUSE_FROM), so that the header is
# built once per kind of target, not once per test.

set(TSN_PCH_CORE
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QLocale> <QMap> <QObject>
  <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QVariant>)

set(TSN_PCH_WIDGETS ${TSN_PCH_CORE}
  <QApplication> <QColor> <QComboBox> <QDialog> <QEvent> <QFont> <QHBoxLayout> <QIcon>
  <QImage> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QPainter> <QPixmap> <QPushButton>
  <QScrollArea> <QToolButton> <QVBoxLayout> <QWidget>)

# What the tests add: the test library and the helpers nearly every test uses.
set(TSN_PCH_TEST <QSignalSpy> <QTemporaryDir> <QTest>)
