// generate: the web pages of a links file, as Generate Page writes them.

#include "Commands.h"

#include "document/LinksFile.h"
#include "format/PageSettings.h"
#include "generator/GeneratePages.h"
#include "qt/Charset.h"

namespace quillory::cli {

namespace {

// --layout: the layout of this run; the stored setting is left as it is.
std::optional<PageLayout> LayoutOption(const QString& value) {
    if (value.compare("single", Qt::CaseInsensitive) == 0)
        return PageLayout::Single;
    if (value.compare("frames", Qt::CaseInsensitive) == 0)
        return PageLayout::Frames;
    return std::nullopt;
}

} // namespace

int Generate(Invocation& call) {
    Workspace& ws = call.ws;
    const std::optional<std::string> requested = call.LinksFileName();
    const bool layoutGiven = call.parser.isSet("layout");
    const std::optional<PageLayout> layout =
        layoutGiven ? LayoutOption(call.parser.value("layout")) : std::nullopt;
    if (layoutGiven && !layout) {
        PrintError("Unknown layout " + ToProgramText(call.parser.value("layout")) +
                   " - use --layout single or --layout frames");
        return 2;
    }

    const auto name = Load(ws, requested);
    if (!name)
        return 1;
    // Only the pages are written: the settings in memory are never saved.
    if (layout)
        ws.document.Settings().Layout = *layout;
    CliPrompts prompts;
    prompts.answering = true;
    prompts.separateWindow =
        call.parser.isSet("separate-window") ? Prompts::Answer::Yes : Prompts::Answer::No;
    GeneratePages(ws.programDir, ws.document.Tree(), ws.document.Settings(), *name, prompts,
                  CharsetForTexts(ws.document));
    PrintLines(prompts.notices);
    return 0;
}

} // namespace quillory::cli
