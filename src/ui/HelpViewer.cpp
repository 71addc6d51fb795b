/*
 * Closes and deletes the help window, if one is still open, on request or at destruction.
 */
#include "ui/HelpViewer.h"

namespace quillory {

HelpViewer::HelpViewer(std::string programDir) : programDir_(std::move(programDir)) {}

HelpViewer::~HelpViewer() { Quit(); }

void HelpViewer::ShowTopic(int) {}

void HelpViewer::Quit() {
    if (window_)
        window_->close();
    delete window_;
}

} // namespace quillory
