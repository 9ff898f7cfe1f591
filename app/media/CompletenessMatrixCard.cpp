/*
 * Draws the matrix of languages and devices as a grid of plain widgets that is thrown away and
 * rebuilt as a whole, rather than updated cell by cell. The free functions turn a pair of counts
 * into style, text and colour without changing any widget, and rebuild() applies them to the rows
 * and devices the browser holds. The constructor sets up frame, title, table and note once; after
 * that a change of matrix, shown language or palette leads to rebuild().
 */
#include "app/media/CompletenessMatrixCard.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MediaBrowserModel.h"
#include "core/LocaleDisplayName.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsn {

// The library's count is tested first, so a language without images is Missing whatever `selected`
// says: (0, 0) is Missing, (4, 0) Unselected and (5, 3) Selected.
MatrixCellStyle matrixCellStyle(int count, int selected)
{
    if (count == 0)
        return MatrixCellStyle::Missing;
    return selected < 1 ? MatrixCellStyle::Unselected : MatrixCellStyle::Selected;
}

QString matrixCellText(int count, int selected)
{
    if (count < 1)
        return QStringLiteral("\u2014");
    return QString::number(selected) + QLatin1Char('/') + QString::number(count);
}

QColor matrixCellColour(MatrixCellStyle style, const QWidget *widget)
{
    switch (style) {
    case MatrixCellStyle::Missing:
        return Colors::red();
    case MatrixCellStyle::Unselected:
        return Colors::secondaryLabel(widget);
    case MatrixCellStyle::Selected:
        // Leaves the switch so that every path ends in a return; with no default label, compilers
        // that check switches can report a style added later.
        break;
    }
    return Colors::accent(widget);
}

namespace {

// Sets both text roles because the helper serves labels, which draw with WindowText, and push
// buttons, which draw with ButtonText.
void colour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace

CompletenessMatrixCard::CompletenessMatrixCard(MediaBrowserModel &browser, QWidget *parent)
    : QWidget(parent), m_browser(browser)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 10, 16, 12);
    auto *card = new SurfaceWidget(SurfaceStyle::glass(14));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *title = new SymbolLabel("checklist", QStringLiteral("Vollständigkeit je Sprache"));
    title->setTextFont(Fonts::style(TextStyle::Headline));
    column->addWidget(title, 0, Qt::AlignLeft);

    m_table = new QWidget;
    column->addWidget(m_table, 0, Qt::AlignLeft);

    auto *note = new QLabel(QStringLiteral(
        "Zahl heißt markiert / in der Library: wie viele der vorhandenen Bilder nummeriert sind und hochgehen. "
        "Ein Strich: diese Sprache hat kein eigenes Bild für das Gerät, im Store zeigt Apple dann die der "
        "Hauptsprache."));
    // rebuild() finds the note by this name to colour it, so both strings have to change together.
    note->setObjectName(QStringLiteral("matrixNote"));
    note->setFont(Fonts::style(TextStyle::Caption2));
    note->setWordWrap(true);
    column->addWidget(note);

    connect(&browser, &MediaBrowserModel::matrixChanged, this, &CompletenessMatrixCard::rebuild);
    connect(&browser, &MediaBrowserModel::selectedLocaleChanged, this, &CompletenessMatrixCard::rebuild);
    rebuild();
}

// Grid row 0 is the heading, so row 0 here is grid row 1. A row past the end has no layout item
// and gives null, as does -1, where the cast refuses the heading's label.
QAbstractButton *CompletenessMatrixCard::languageButton(int row) const
{
    QLayoutItem *item = m_grid->itemAtPosition(row + 1, 0);
    return item ? qobject_cast<QAbstractButton *>(item->widget()) : nullptr;
}

QLabel *CompletenessMatrixCard::cell(int row, int column) const
{
    QLayoutItem *item = m_grid->itemAtPosition(row + 1, column + 1);
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

void CompletenessMatrixCard::changeEvent(QEvent *event)
{
    // The colours come from the palette when the cells are made.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

void CompletenessMatrixCard::rebuild()
{
    // A widget takes only one layout, so the old grid goes before the new one is made. Deleting it
    // leaves the cell widgets alive, and the loop below disposes of them.
    delete m_grid;
    // Later: a language button rebuilds the card from inside its own click.
    for (QWidget *old : m_table->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The old cells stay children of the table until the event loop deletes them, so they are
        // hidden to keep them from showing among the new ones.
        old->hide();
        old->deleteLater();
    }
    m_grid = new QGridLayout(m_table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(18);
    m_grid->setVerticalSpacing(6);
    colour(findChild<QLabel *>(QStringLiteral("matrixNote")), Colors::secondaryLabel(this));

    const QList<ScreenshotDevice> &devices = m_browser.matrixDevices();
    const QFont headerFont = Fonts::style(TextStyle::Caption, QFont::DemiBold);
    const auto header = [&](const QString &text, int column) {
        auto *label = new QLabel(text, m_table);
        label->setFont(headerFont);
        colour(label, Colors::secondaryLabel(this));
        m_grid->addWidget(label, 0, column, Qt::AlignLeft);
    };
    header(QStringLiteral("Sprache"), 0);
    for (int column = 0; column < devices.size(); ++column)
        header(rawValue(devices.at(column)), column + 1);

    const QFont cellFont = Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced);
    int rowIndex = 1;
    for (const LocaleDeviceRow &row : m_browser.matrixRows()) {
        const bool shown = row.locale == m_browser.selectedLocale();
        auto *language = new QPushButton(Labels::plainActionText(localeDisplayName(row.locale)), m_table);
        language->setFlat(true);
        language->setAutoDefault(false);
        language->setCursor(Qt::PointingHandCursor);
        language->setFont(Fonts::style(TextStyle::Caption, shown ? QFont::Bold : QFont::Normal));
        language->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
        colour(language, Colors::label(this));
        // The locale is copied into the lambda, because the click comes after the loop's `row` is
        // gone.
        connect(language, &QPushButton::clicked, &m_browser,
                [browser = &m_browser, locale = row.locale] { browser->setSelectedLocale(locale); });
        m_grid->addWidget(language, rowIndex, 0, Qt::AlignLeft);
        for (int column = 0; column < devices.size(); ++column) {
            // value() gives 0 for a device the row has no entry for, which becomes the dash; 5
            // images with 3 selected become "3/5" in the accent colour.
            const int count = row.counts.value(devices.at(column));
            const int selected = row.selected.value(devices.at(column));
            auto *cell = new QLabel(matrixCellText(count, selected), m_table);
            cell->setFont(cellFont);
            colour(cell, matrixCellColour(matrixCellStyle(count, selected), this));
            m_grid->addWidget(cell, rowIndex, column + 1, Qt::AlignLeft);
        }
        ++rowIndex;
    }
}

} // namespace tsn
