#pragma once
#include <QWidget>

class QLabel;

namespace tsn {

// The application's version on a capsule: "v" and the marketing version (monospaced, 14
// points, bold), 4 points on "(Build <number>)" with the caption in the language of the
// locale in effect (monospaced, 12 points, semibold); both in the primary text colour at
// 90 %, 12 points in from the sides and 6 from top and bottom, on the theme's
// highlightBase at 20 %. The versions are read from AppVersion. GUI thread only.
class VersionBadge : public QWidget {
    Q_OBJECT
public:
    explicit VersionBadge(QWidget *parent = nullptr);

    QLabel *versionLabel() const { return m_version; }
    QLabel *buildLabel() const { return m_build; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_version;
    QLabel *m_build;
};

} // namespace tsn
