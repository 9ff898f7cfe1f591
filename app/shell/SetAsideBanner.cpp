/*
 * Shows the model's set-aside notices in a bar with a warning icon, a wrapping message and a close
 * button. The close button only tells the model to dismiss them; the model's change signal then
 * leads to refresh(), which takes text and visibility from the model's list again. The banner
 * keeps no list of its own, just a flag saying that it hid itself.
 */
#include "app/shell/SetAsideBanner.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/model/AppModel.h"
#include "app/runs/PlainSymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tsn {

namespace {
constexpr int noticeSpacing = 12;
constexpr int noticeHorizontalPadding = 14;
constexpr int noticeVerticalPadding = 8;
} // namespace

SetAsideBanner::SetAsideBanner(AppModel &model, QWidget *parent)
    : SurfaceWidget(SurfaceStyle::bar(), parent), m_model(model)
{
    setObjectName(QStringLiteral("setAsideBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    row->setSpacing(noticeSpacing);

    const QFont font = Fonts::style(TextStyle::Callout);
    m_icon = new SymbolView("exclamationmark.triangle.fill", Colors::orange(), Symbols::sizeFor(font), this);
    // File names and decode reasons come from outside: plain text, wrapped.
    m_message = Labels::plain(QString(), this);
    m_message->setFont(font);
    Labels::makeMessage(m_message);
    m_dismiss = new PlainSymbolButton("xmark", QStringLiteral("Hinweis ausblenden"), this);
    // Icon and close button stay level with the first line when several notices make the message
    // tall; the message alone takes the spare width.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);

    connect(m_dismiss, &QAbstractButton::clicked, &model, &AppModel::dismissSetAsideNotices);
    connect(&model, &AppModel::setAsideNoticesChanged, this, &SetAsideBanner::refresh);
    // Picks up notices the model gathered before this banner was connected, for which no signal
    // comes any more.
    refresh();
}

void SetAsideBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        m_icon->setColour(Colors::orange());
    SurfaceWidget::changeEvent(event);
}

void SetAsideBanner::refresh()
{
    const QStringList &notices = m_model.setAsideNotices();
    m_message->setText(Labels::boundedMessage(notices.join(u'\n')));
    // Shown again only where it was hidden for want of a notice: a banner without a
    // parent does not pop up as a window of its own.
    if (notices.isEmpty() && !m_hiddenForNoNotice) {
        // Runs once per empty spell: the flag makes further refreshes without notices leave the
        // visibility alone.
        hide();
        m_hiddenForNoNotice = true;
    } else if (!notices.isEmpty() && m_hiddenForNoNotice) {
        show();
        m_hiddenForNoNotice = false;
    }
}

} // namespace tsn
