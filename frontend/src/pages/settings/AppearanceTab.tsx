// The appearance tab: theme, text size with a sample line, and the list of keyboard shortcuts.
import { useTranslation } from "react-i18next";
import { SHORTCUTS } from "../../app/shortcuts";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import type { FontScale, ThemeChoice } from "../../format/storage";
import { useTheme } from "../../format/theme";

export function AppearanceTab() {
  const { t } = useTranslation();
  const { theme, setTheme, fontScale, setFontScale } = useTheme();
  return (
    <div className="flex flex-col gap-6">
      <Card>
        <CardHeader>
          <CardTitle>{t("settings.appearanceTitle")}</CardTitle>
          <CardDescription>{t("settings.appearanceText")}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-6">
          <ChoiceGroup<ThemeChoice>
            legend={t("settings.theme")}
            value={theme}
            onChange={setTheme}
            options={[
              { value: "light", label: t("settings.themeLight") },
              { value: "dark", label: t("settings.themeDark") },
              { value: "system", label: t("settings.themeSystem") },
            ]}
          />
          <ChoiceGroup<FontScale>
            legend={t("settings.fontScale")}
            value={fontScale}
            onChange={setFontScale}
            options={[
              { value: "normal", label: t("settings.fontNormal") },
              { value: "large", label: t("settings.fontLarge") },
              { value: "xlarge", label: t("settings.fontXlarge") },
            ]}
          />
          <p className="tabular rounded-md bg-muted px-4 py-3">{t("settings.sample")}</p>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{t("settings.shortcutsTitle")}</CardTitle>
          <CardDescription>{t("settings.shortcutsText")}</CardDescription>
        </CardHeader>
        <CardContent>
          <dl className="flex flex-col gap-2">
            {SHORTCUTS.map((shortcut) => (
              <div key={shortcut.id} className="flex items-center justify-between gap-4 border-b border-border py-2 last:border-0">
                <dt>{t(shortcut.labelKey)}</dt>
                <dd>
                  <kbd className="rounded border border-border bg-muted px-2 py-1 font-mono text-sm">{shortcut.display}</kbd>
                </dd>
              </div>
            ))}
          </dl>
        </CardContent>
      </Card>
    </div>
  );
}
