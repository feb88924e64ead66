#pragma once
// Recognises a video page address or a site's embed snippet and builds the HTML for an article.
#include "foundation/PvLkTypeSubSystem.h"

class TPvVideoEmbed {
public:
    static void GetVideoEmbedInfo(const QString& text, std::int32_t defaultHeight, TPvJValidateVideoResultRec& result,
                                  std::int32_t defaultWidth);
};
