#pragma once
/// The toolkit's image readers and writers (BMP, PNG, JPEG and the others)
/// are registered once per process, here, before any picture is read or a
/// height image written. They need no display.

/// Registers every standard image handler on the first call; later calls do
/// nothing. Any thread; the first call completes before any other returns.
void InitImageHandlers();
