// Turkish texts of the history tab of the settings: whole sections, merged into the catalogue.

export const historyTabTexts = {};
