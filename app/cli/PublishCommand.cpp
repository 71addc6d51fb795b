// publish: the site of a links file as one folder, as Publish writes it.

#include "Commands.h"

#include "document/LinksFile.h"
#include "generator/PublishSite.h"
#include "qt/Charset.h"

namespace quillory::cli {

int Publish(Invocation& call) {
    Workspace& ws = call.ws;
    const std::optional<std::string> requested = call.LinksFileName();
    const std::string folder = call.raw.PathBytes(call.arguments[1]);
    PublishOptions options;
    options.separateWindow = call.parser.isSet("separate-window");
    if (call.parser.isSet("icon"))
        options.iconFile = call.raw.PathBytes(call.parser.value("icon"));

    std::optional<PageLayout> layout;
    if (!LayoutOption(call.parser, layout))
        return 2;

    const auto name = Load(ws, requested);
    if (!name)
        return 1;
    // The site of this run only: the settings in memory are never saved.
    if (layout)
        ws.document.Settings().Layout = *layout;
    const PublishResult result =
        PublishSite(ws.programDir, ws.document.Tree(), ws.document.Settings(), *name, folder,
                    options, CharsetForTexts(ws.document));
    PrintLines({PublishedMessage(result)});
    return 0;
}

} // namespace quillory::cli
