// A module built without the editor library: no editor, so no gui extension.

#include "model/editor_factory.h"

stavel::EditorFactory stavel::module_editor() { return {}; }
