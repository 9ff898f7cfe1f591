#pragma once
#include "core/AppMetadata.h"
#include "core/StoreTextPrecheck.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tsn {

class FieldFrame;
class SymbolLabel;

// One store-text field of the editor: its label with the character counter against the
// limit, the input (a multi-line editor for multi-line fields, else a single-line field;
// the demo password masked), the frame that marks an over-long text or a finding, and one
// line per precheck finding. The input follows its text's direction. The row never cuts
// what is typed. GUI thread only.
class MetadataFieldRow : public QWidget {
    Q_OBJECT
public:
    explicit MetadataFieldRow(const MetadataField &field, QWidget *parent = nullptr);

    const MetadataField &field() const { return m_field; }
    // The QLineEdit or QPlainTextEdit that takes the text and the focus.
    QWidget *input() const { return m_input; }
    QString text() const;
    // Shows `text` without announcing an edit.
    void setText(const QString &text);
    void setFindings(const QList<PrecheckFinding> &findings);
    const QList<PrecheckFinding> &findings() const { return m_findings; }

    // The direction the input lays its text out in: that of the text's first strong
    // character, so that an Arabic text aligns right in every field; left to right while
    // the text has none.
    Qt::LayoutDirection textDirection() const { return m_direction; }

    // "31/30"; hidden for a field without a limit.
    QLabel *counter() const { return m_counter; }
    // User-perceived characters of the text.
    int count() const { return m_count; }
    bool isOverLimit() const { return m_field.maxLength > 0 && m_count > m_field.maxLength; }
    // The frame as it is drawn: no colour when none is drawn.
    QColor frameColour() const;
    int frameWidth() const;
    // The finding lines below the input, in order.
    QList<QWidget *> findingLines() const;
    // Says below the input that the field's file is there but could not be read (`reason`),
    // so that the empty input is not taken for an empty text; nothing hides the line.
    void setUnreadable(const std::optional<QString> &reason);
    // The line shown by setUnreadable(), or nothing while it is hidden.
    QWidget *unreadableLine() const;
    // What happened outside to a field while the user has unsaved edits in it.
    enum class OutsideMark {
        None,
        Changed, // its file was changed (OutsideChange::changedOutsideMark())
        Removed, // its folder was removed (OutsideChange::removedOutsideMark())
    };
    // Marks the field beside its label; the save asks which version holds, or whether
    // what was removed is created again.
    void setOutsideMark(OutsideMark mark);
    // The mark, hidden while the field is not marked.
    SymbolLabel *changedOutsideMark() const { return m_changedOutside; }

Q_SIGNALS:
    // The user changed the text.
    void edited(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void textEdited();
    void updateCounter();
    void updateFrame();
    void updateDirection();
    void applyDirection(Qt::LayoutDirection direction);

    MetadataField m_field;
    QWidget *m_input = nullptr;
    FieldFrame *m_frame = nullptr;
    QLabel *m_counter = nullptr;
    QVBoxLayout *m_findingLines = nullptr;
    SymbolLabel *m_unreadable = nullptr;
    SymbolLabel *m_changedOutside = nullptr;
    QList<PrecheckFinding> m_findings;
    int m_count = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    bool m_showing = false;
};

} // namespace tsn
