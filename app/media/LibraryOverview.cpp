#include "app/media/LibraryOverview.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/media/MediaBrowserModel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {

QLabel *label(const QString &text, TextStyle style, QWidget *colourSource, bool secondary = false)
{
    auto *result = new QLabel(text);
    result->setFont(Fonts::style(style));
    if (secondary) {
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, Colors::secondaryLabel(colourSource));
        result->setPalette(palette);
    }
    return result;
}

QString countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Bild") : QStringLiteral(" Bilder"));
}

} // namespace

LibraryOverview::LibraryOverview(const MediaBrowserModel &browser, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);

    if (!browser.panoramas().isEmpty())
        column->addWidget(label(QString::number(browser.panoramas().size())
                                    + (browser.panoramas().size() == 1 ? QStringLiteral(" Panorama")
                                                                       : QStringLiteral(" Panoramen")),
                                TextStyle::Headline, this));

    for (const DeviceGroup &group : browser.groups()) {
        auto *card = new SurfaceWidget(SurfaceStyle::glass(14));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 12, 14, 12);
        cardLayout->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->addWidget(label(group.id(), TextStyle::Headline, this));
        heading->addWidget(label(countText(group.urls.size()), TextStyle::Subheadline, this, true));
        heading->addStretch(1);
        cardLayout->addLayout(heading);

        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(4);
        int row = 0;
        for (const QString &url : group.urls) {
            const QString name = QFileInfo(url).fileName();
            const ImageFormatInfo format = browser.formatByFile().value(name);
            grid->addWidget(label(name, TextStyle::Callout, this), row, 0);
            grid->addWidget(label(format.dimensions, TextStyle::Callout, this, true), row, 1);
            grid->addWidget(label(format.slot ? format.slot->label : QStringLiteral("keine Slot-Größe"),
                                  TextStyle::Callout, this, true),
                            row, 2);
            if (format.hasAlpha) {
                auto *alpha = new SymbolLabel("exclamationmark.triangle.fill", QStringLiteral("Transparenz"));
                alpha->setTextFont(Fonts::style(TextStyle::Callout));
                alpha->setColour(Colors::orange());
                grid->addWidget(alpha, row, 3);
            }
            ++row;
        }
        grid->setColumnStretch(4, 1);
        cardLayout->addLayout(grid);
        column->addWidget(card);
    }
}

} // namespace tsn
