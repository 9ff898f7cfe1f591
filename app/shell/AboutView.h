#pragma once
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

class QLabel;

namespace tsn {
class Desktop;

// The product's fixed web addresses.
struct AppLinks {
    static QUrl website();
    static QUrl privacy(); // "/de/privacy" on the website
    static QUrl terms();   // "/de/terms"
    static QUrl imprint(); // "/de/imprint"
    static QUrl support(); // the support "mailto:" address
};

// The content of the window "Über Tessarin Studio": icon, name, version and build, the
// tagline, links to the website, support and the legal pages, and the copyright line.
// It reads no model. 360 points wide and as high as its content (sizeHint()); the window
// that shows it fixes its size to that. Links open through `desktop`, which must outlive
// the view; where no program opens one, a short notice says so beside it. GUI thread only.
class AboutView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 360;
    static constexpr int iconFrame = 72;

    explicit AboutView(Desktop &desktop, QWidget *parent = nullptr);

    // The application's facts, read anew on every call from AppVersion::infoDictionary();
    // each falls back when its key is missing or not text ("Tessarin Studio", "0.2.0",
    // "2" and the product's copyright line). The settings screen shows them too.
    static QString appName();
    static QString appName(const QVariantMap &info);
    static QString appVersion();
    static QString appVersion(const QVariantMap &info);
    static QString appBuild();
    static QString appBuild(const QVariantMap &info);
    static QString copyrightLine();
    static QString copyrightLine(const QVariantMap &info);

    // The application's icon, or the "camera.aperture" symbol in the tint when it has none.
    QWidget *icon() const { return m_icon; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *taglineLabel() const { return m_tagline; }
    QLabel *copyrightLabel() const { return m_copyright; }
    // The links in reading order: Website, Support, Datenschutz, AGB, Impressum.
    QList<QLabel *> links() const { return m_links; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    Desktop &m_desktop;
    QWidget *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_tagline = nullptr;
    QLabel *m_copyright = nullptr;
    QList<QLabel *> m_links;
};

} // namespace tsn
