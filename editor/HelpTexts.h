#pragma once

/** The Swedish help text of a parameter by its index (UTF-8, static, never null); the panel shows
    it, translated, as the tooltip of the parameter's control. Empty for `oct`, `frys` and any
    index outside the table. */
const char* parameterHelpText (int parameterIndex);
