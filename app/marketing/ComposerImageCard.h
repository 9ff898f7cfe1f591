#pragma once
#include "app/kit/WidgetClick.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tsn {

class ElidedLabel;
class MarketingComposerModel;
class SymbolView;
class ThumbImage;

// One screenshot in the composer's image list: its thumbnail and file name, the signs of
// an own background or font, the mark that makes a marketing image of it and its one or
// two headline fields. A click on the card previews the screenshot; the first headline
// field holds the keyboard focus exactly while the model's focusedField names it. It
// shows the model and writes every change to it; only the thumbnail is its own.
// GUI thread only.
class ComposerImageCard : public QWidget {
    Q_OBJECT
public:
    ComposerImageCard(MarketingComposerModel &model, const QString &path, QWidget *parent = nullptr);

    const QString &name() const { return m_name; } // the file name, the model's key
    const QString &path() const { return m_path; }
    bool isFrameable() const { return m_frameable; }
    // Whether the model still says of the image what the card was made for (frameable,
    // which device frame is missing); a card that is not is made anew.
    bool isCurrent() const;
    bool isSelected() const;

    ThumbImage *thumbnail() const { return m_thumbnail; }
    ElidedLabel *nameLabel() const { return m_nameLabel; }
    SymbolView *ownBackgroundSign() const { return m_ownBackground; }
    SymbolView *ownFontSign() const { return m_ownFont; }
    // "Außerhalb geändert" while a change made outside meets the user's unsaved edit here.
    QLabel *outsideMark() const { return m_outside; }
    // For frameable screenshots only; null otherwise.
    QToolButton *markButton() const { return m_mark; }
    QLineEdit *firstLine() const { return m_first; }
    QLineEdit *secondLine() const { return m_second; }
    QToolButton *addLineButton() const { return m_addLine; }
    QToolButton *removeLineButton() const { return m_removeLine; }
    // For a screenshot that cannot be framed; null otherwise.
    QLabel *unframeableLabel() const { return m_unframeable; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFields(QWidget *column);
    void follow();
    void followFocus();

    MarketingComposerModel &m_model;
    QString m_path;
    QString m_name;
    bool m_frameable;
    std::optional<QString> m_missingFrame;
    WidgetClick m_click;

    ThumbImage *m_thumbnail = nullptr;
    ElidedLabel *m_nameLabel = nullptr;
    SymbolView *m_ownBackground = nullptr;
    SymbolView *m_ownFont = nullptr;
    QLabel *m_outside = nullptr;
    QToolButton *m_mark = nullptr;
    QLineEdit *m_first = nullptr;
    QWidget *m_secondRow = nullptr;
    QLineEdit *m_second = nullptr;
    QToolButton *m_addLine = nullptr;
    QToolButton *m_removeLine = nullptr;
    QLabel *m_unframeable = nullptr;
};

} // namespace tsn
