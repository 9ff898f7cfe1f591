#pragma once
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tsn {
class ASCCredentialsStore;
class Desktop;
class GlassCard;
class SymbolLabel;

// The page on which the user enters the App Store Connect API key: key ID, issuer ID and
// the path of the ".p8" file. The fields edit `store` at every keystroke (in memory);
// "In Keychain speichern" saves the three values, shows a failed save's message beside
// it (in place of "hinterlegt" while the failure stands) and then calls `loadStatuses`,
// failed or not; "Entfernen" deletes the three Keychain items of `store` and empties key
// ID and issuer ID (the path stays in memory). Buttons and the "hinterlegt" mark follow
// the store's values in memory; disabled buttons look disabled. The
// link to the keys page opens through `desktop`. `store` and `desktop` must outlive the
// page. GUI thread only.
class ConnectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumColumnWidth = 680;

    ConnectionView(ASCCredentialsStore &store, Desktop &desktop,
                   std::function<void()> loadStatuses, QWidget *parent = nullptr);

    // Opens the key-file chooser over this page (window-modal, returns at once); a chosen
    // file goes through applyChosenKeyFile().
    void chooseKeyFile();
    // Sets the path to `path` (absolute) and, while no key ID is entered, takes the key ID
    // from a name of the form "AuthKey_<key ID>.p8". Nothing is saved.
    static void applyChosenKeyFile(ASCCredentialsStore &store, const QString &path);

    GlassCard *card() const { return m_card; }
    QLineEdit *keyIDField() const { return m_keyID; }
    QLineEdit *issuerIDField() const { return m_issuerID; }
    QLineEdit *p8PathField() const { return m_p8Path; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }
    SymbolLabel *configuredMark() const { return m_configured; }
    QLabel *saveErrorLabel() const { return m_saveError; }
    QLabel *consoleLink() const { return m_consoleLink; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void save();
    void remove();
    void updateActions();
    void applyColours();

    ASCCredentialsStore &m_store;
    Desktop &m_desktop;
    std::function<void()> m_loadStatuses;
    GlassCard *m_card = nullptr;
    QLineEdit *m_keyID = nullptr;
    QLineEdit *m_issuerID = nullptr;
    QLineEdit *m_p8Path = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_remove = nullptr;
    SymbolLabel *m_configured = nullptr;
    QLabel *m_saveError = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_help = nullptr;
    QLabel *m_consoleLink = nullptr;
};

} // namespace tsn
