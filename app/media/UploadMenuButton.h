#pragma once
#include <QToolButton>
#include <optional>

class QMenu;

namespace tsn {

class ActivitySpinner;

// "Nach ASC": a button whose body uploads every language and whose menu offers every
// language or only the shown one ("Nur Deutsch (de-DE) hochladen"). While an upload runs
// a spinner takes the label's place. The media browser and the store-text editor use it.
// GUI thread only.
class UploadMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit UploadMenuButton(QWidget *parent = nullptr);

    // The shown language; empty for none, which leaves only the all-languages item.
    QString locale() const { return m_locale; }
    void setLocale(const QString &locale);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // The menu's items, in order.
    QList<QAction *> menuActions() const;

Q_SIGNALS:
    // An upload was asked for: of `locale`, or of every language when there is none.
    void uploadRequested(const std::optional<QString> &locale);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildMenu();
    void applyLabel();

    QMenu *m_menu;
    ActivitySpinner *m_spinner;
    QString m_locale;
    bool m_busy = false;
};

} // namespace tsn
