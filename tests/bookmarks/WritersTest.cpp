namespace quillory {}
