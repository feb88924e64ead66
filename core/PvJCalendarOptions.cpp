/*
 * Fills a paint structure from the database options, one code per member, and returns its built-in
 * defaults when dmOptions is null.
 */
#include "core/PvJCalendarOptions.h"

#include "core/db/dmOptions.h"

pv::CalendarPaintOptions PvJReadCalendarPaintOptions()
{
    pv::CalendarPaintOptions o;
    if (!dmOptions)
        return o;
    // The member's initial value is passed as the default, so the structure's own initialisers
    // decide what a missing option yields.
    const auto read = [](const char* code, int& value) { dmOptions->GetIntOption(QString::fromLatin1(code), value, value); };
    read("HIDECALIMG", o.HideCalImage);
    read("HIGHLIGHTDATE", o.HighlightDate);
    read("DATESTYLE", o.DateStyle);
    read("SELECTEDDATESTYLE", o.SelectedDateStyle);
    read("CALBACKCOLOR", o.CalBackColor);
    read("CALHEADCOLOR", o.CalHeadColor);
    read("DATECOLOR", o.DateColor);
    read("DATEBACKCOLOR", o.DateBackColor);
    read("DAYSELECTEDCOLOR", o.DaySelectedColor);
    read("DAYSELECTEDBACKCOLOR", o.DaySelectedBackColor);
    return o;
}
