/*
 * GeneratePages checks the name, asks its question and then sends each page through WritePage,
 * which opens the file, lets a page writer fill it line by line and commits it. The lines pass
 * through the buffer of PageOut into an AtomicFile. Nothing is caught here, so an exception ends
 * the run before the later steps.
 */
#include "generator/GeneratePages.h"

#include "generator/Pages.h"
#include "generator/SinglePage.h"
#include "model/Prompts.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <sys/stat.h>

namespace quillory {

namespace {

// A page written straight into its file, which replaces the earlier page only when complete.
class FilePageOut : public PageOut {
public:
    FilePageOut(const std::string& path, TextCharset charset) : file_(path, {}) {
        SetCharset(charset);
    }
    // The flush has to come first: PageOut may still hold the last lines, and a file committed
    // without them would be cut short.
    void Commit() {
        Flush();
        file_.Commit();
    }

protected:
    void Write(std::string_view bytes) override { file_.Write(bytes); }

private:
    AtomicFile file_;
};

// stat follows symbolic links, so a link to a folder counts as the folder being there.
void MakeFolderIfMissing(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        ::mkdir(path.c_str(), 0777); // a failure shows when the page inside cannot be made
}

template <class Write> void WritePage(const std::string& path, TextCharset charset, Write&& write) {
    FilePageOut out(path, charset);
    // If write throws, Commit is not reached and out is destroyed uncommitted.
    write(out);
    out.Commit();
}

} // namespace

std::string FinishedMessage(std::string_view name) {
    return "Finished Creating Links Files - " + std::string(name) +
           ".html is the Main File you should Add to Your Bookmarks";
}

void GeneratePages(const std::string& programDir, const LinkTree& tree,
                   const PageSettings& settings, const std::string& name, Prompts& prompts,
                   TextCharset charset) {
    // The name becomes part of every page path below, so it is checked before anything is asked or
    // made.
    CheckNameStaysInFolder(name);
    const bool separateWindow =
        prompts.ConfirmWithHelp(std::string(SeparateWindowQuestion), SeparateWindowHelpContext) ==
        Prompts::Answer::Yes;
    // Joined without a separator, so programDir must end with one: "/q/" gives "/q/BookMark
    // Files".
    const std::string bookmarks = programDir + "BookMark Files";
    MakeFolderIfMissing(bookmarks);
    if (settings.Layout == PageLayout::Single) {
        // One page at the address the user bookmarked; frame pages of an earlier run stay.
        WritePage(bookmarks + "/" + name + ".html", charset, [&](PageOut& out) {
            WriteSinglePage(out, tree, settings, name, separateWindow);
        });
        prompts.Message(FinishedMessage(name));
        return;
    }
    const std::string_view target = separateWindow ? SeparateWindowTarget : std::string_view();
    const std::string frames = programDir + "Frame Files";
    MakeFolderIfMissing(frames);

    WritePage(bookmarks + "/" + name + ".html", charset,
              [&](PageOut& out) { WriteFramesetPage(out, settings, name); });
    WritePage(frames + "/" + name + " [00].html", charset,
              [&](PageOut& out) { WriteCategoriesFrame(out, tree, settings, name); });
    WritePage(frames + "/" + name + " [01].html", charset,
              [&](PageOut& out) { WriteLinksFrame(out, tree, settings, target); });
    prompts.Message(FinishedMessage(name));
}

} // namespace quillory
