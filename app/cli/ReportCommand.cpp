// report: what the pages of a links file will hold, and what on them is worth a look before they
// go out; exit status 1 when something is.

#include "Commands.h"

#include "generator/PageReport.h"
#include "linkcheck/CheckMemory.h"
#include "platform/UserData.h"

namespace quillory::cli {

int Report(Invocation& call) {
    Workspace& ws = call.ws;
    if (!Load(ws, call.LinksFileName()))
        return 1;
    const LinkTree& tree = ws.document.Tree();
    CheckMemory memory(Environment::OfProcess());
    const auto problemOf = RememberedProblems(tree, memory);
    const PageReport report =
        MakePageReport(tree, ws.document.Settings(), ws.programDir, problemOf);
    if (const std::string trouble = memory.TakeTrouble(); !trouble.empty())
        PrintError(trouble);
    // The texts in the links file's own bytes, as show prints them.
    Output out(ws.document.Charset());
    // The texts in a line hold no TAB: each one there parts two columns.
    for (const std::string& line : PageReportLines(report, tree)) {
        for (std::size_t at = 0, tab = 0; tab != std::string::npos; at = tab + 1) {
            tab = line.find('\t', at);
            out.PutText(std::string_view(line).substr(at, tab - at));
            if (tab != std::string::npos)
                out.Put("\t");
        }
        out.Put("\n");
    }
    return report.NeedsAttention() ? 1 : 0;
}

} // namespace quillory::cli
