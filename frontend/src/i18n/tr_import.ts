// Turkish texts of the import screen: whole sections, merged into the catalogue.

export const importTexts = {};
