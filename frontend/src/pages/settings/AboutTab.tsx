// The about tab: the program, its version and data folder, its licence and the privacy statement.
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { useAppInfo } from "../../app/hooks";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";

export function AboutTab() {
  const { t } = useTranslation();
  const info = useAppInfo();
  const rows: Array<[string, string]> = [[t("settings.aboutProgram"), t("app.name")]];
  if (info.data) {
    rows.push([t("settings.aboutVersion"), info.data.version], [t("settings.aboutDataDir"), info.data.dataDir]);
  }
  rows.push([t("settings.aboutLicense"), t("settings.aboutLicenseText")]);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("settings.aboutTitle")}</CardTitle>
        <CardDescription>{t("settings.aboutText")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {info.isLoading && <LoadingState />}
        <dl className="grid grid-cols-1 gap-x-6 gap-y-3 sm:grid-cols-[12rem_1fr]">
          {rows.map(([term, value]) => (
            <div key={term} className="contents">
              <dt className="text-muted-foreground">{term}</dt>
              <dd className="tabular break-all">{value}</dd>
            </div>
          ))}
        </dl>
      </CardContent>
    </Card>
  );
}
