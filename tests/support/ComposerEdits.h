#pragma once
// Edits of the composer model as its controls make them, for the composer's tests.
#include "app/marketing/MarketingComposerModel.h"

namespace tsn::test {

inline void setHeadline(MarketingComposerModel &model, const QString &name, const QString &text)
{
    MarketingComposerModel::Texts headlines = model.headlines();
    headlines.insert(name, text);
    model.setHeadlines(headlines);
}

// Exactly `names` are marked.
inline void mark(MarketingComposerModel &model, const QStringList &names)
{
    MarketingComposerModel::Marks marks;
    for (const QString &name : names)
        marks.insert(name, true);
    model.setFrameOn(marks);
}

} // namespace tsn::test
