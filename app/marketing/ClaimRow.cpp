/*
 * Builds one row of the claims list, a strip number beside a text field, and ties the field to the
 * model through a Binding. The binding reads one entry of the model's claim map, writes edits back
 * through the model's setter and listens to the model's change signal. The row itself keeps no
 * copy of the text.
 */
#include "app/marketing/ClaimRow.h"

#include "app/kit/Binding.h"
#include "app/kit/BoundLineEdit.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace tsn {

ClaimRow::ClaimRow(MarketingComposerModel &model, int index, const QString &url, QWidget *parent) : QWidget(parent)
{
    const QString strip = QString::number(index + 1);
    // The claim's key is the bare file name: "/shots/de/01.png" gives "01.png". Screenshots of the
    // same name in different folders therefore share one claim.
    const QString name = QFileInfo(url).fileName();
    // The closures hold a guarded pointer: once the model is gone, reading gives an empty text,
    // writing does nothing and no connection is made.
    const QPointer<MarketingComposerModel> guarded(&model);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_number = Labels::plain(strip, this);
    Labels::setStyle(m_number, Fonts::style(TextStyle::Caption, QFont::DemiBold, FontDesign::Monospaced),
                     Colors::secondaryLabel(this));
    m_number->setFixedWidth(16);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_number, 0, Qt::AlignVCenter);

    const Binding<QString> claim(
        [guarded, name] { return guarded ? guarded->panoramaClaims().value(name) : QString(); },
        [guarded, name](const QString &text) {
            if (!guarded)
                return;
            // Changes one entry in a copy of the map and hands the whole map back, so the other
            // strips' claims are kept and the change passes through the model's setter.
            MarketingComposerModel::Texts claims = guarded->panoramaClaims();
            claims.insert(name, text);
            guarded->setPanoramaClaims(claims);
        },
        [guarded](QObject *context, std::function<void()> onChange) {
            if (!guarded)
                return QMetaObject::Connection();
            // The signal stands for the whole map, so an edit in another row can notify this one
            // too; it then reads its own entry again.
            return QObject::connect(guarded.data(), &MarketingComposerModel::panoramaClaimsChanged, context,
                                    std::move(onChange));
        });
    m_field = boundLineEdit(claim, QStringLiteral("Claim über Streifen ") + strip, this);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
}

} // namespace tsn
