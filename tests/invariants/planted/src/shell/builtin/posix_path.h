// A header of another library, beside the shell's core.
#pragma once
