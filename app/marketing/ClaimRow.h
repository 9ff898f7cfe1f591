#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tsn {

class MarketingComposerModel;

// The claim of one panorama strip: its number (from 1) and a text field bound to the
// model's claim of the screenshot's file name. An empty field stores an empty claim.
// `index` counts from 0. GUI thread only; the model must outlive the row.
class ClaimRow : public QWidget {
    Q_OBJECT
public:
    ClaimRow(MarketingComposerModel &model, int index, const QString &url, QWidget *parent = nullptr);

    QLabel *number() const { return m_number; }
    QLineEdit *field() const { return m_field; }

private:
    QLabel *m_number = nullptr;
    QLineEdit *m_field = nullptr;
};

} // namespace tsn
