// generate: the web pages of a links file, as Generate Page writes them.

#include "Commands.h"

#include "document/LinksFile.h"
#include "format/PageSettings.h"
#include "generator/GeneratePages.h"
#include "qt/Charset.h"

namespace quillory::cli {

int Generate(Invocation& call) {
    Workspace& ws = call.ws;
    const std::optional<std::string> requested = call.LinksFileName();
    std::optional<PageLayout> layout;
    if (!LayoutOption(call.parser, layout))
        return 2;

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
