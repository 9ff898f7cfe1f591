#pragma once
#include <QColor>
#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QLabel;

namespace tsn {

class MediaBrowserModel;

// How a count cell of the completeness matrix reads: no image of the device in the
// language, images of which none is selected, or some selected.
enum class MatrixCellStyle { Missing, Unselected, Selected };

MatrixCellStyle matrixCellStyle(int count, int selected);
// "3/5", or the em dash when the language has no image of the device.
QString matrixCellText(int count, int selected);
// Red, the secondary label colour or the accent, in `widget`'s palette.
QColor matrixCellColour(MatrixCellStyle style, const QWidget *widget);

// The card "Vollständigkeit je Sprache": per language and device how many of the library's
// images are selected for upload. A language name shows that language in the browser.
// Follows the browser's matrix and shown language. GUI thread only; the browser must
// outlive the card.
class CompletenessMatrixCard : public QWidget {
    Q_OBJECT
public:
    explicit CompletenessMatrixCard(MediaBrowserModel &browser, QWidget *parent = nullptr);

    // The language button of a row and the count cell of a row and column (0-based, in
    // the order shown); null outside the grid.
    QAbstractButton *languageButton(int row) const;
    QLabel *cell(int row, int column) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    MediaBrowserModel &m_browser;
    QWidget *m_table = nullptr;
    QGridLayout *m_grid = nullptr;
};

} // namespace tsn
