#pragma once
// The program's own built-in text table images (generated from
// builtin_texts.txt into builtin_text_images.cpp).

// Hands both images of language 0 to SetBuiltinTextImages. The program
// entry calls it before ValidateBuiltinTextTables; calling it again is
// harmless.
void RegisterBuiltinTextImages();
