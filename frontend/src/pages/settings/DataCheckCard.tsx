// The data-check card of the security tab: runs the whole-database check on demand and says whether the data is sound.
import { useMutation } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { holdsDatabase } from "../../app/databaseWait";
import { historyUiApi, type DataCheckResult } from "../../bridge/api_history_ui";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { Notice } from "../../components/Notice";
import { errorText } from "../../i18n/errorText";
import { formatCount } from "../../format/numbers";

export function DataCheckCard() {
  const { t } = useTranslation();
  // Kept in the mutation, not the cache: the answer holds only until the next check or until the tab is left.
  const check = useMutation<DataCheckResult, CommandErrorReply>({ mutationFn: () => historyUiApi.checkData(), ...holdsDatabase("check") });
  const result = check.data;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("security.checkTitle")}</CardTitle>
        <CardDescription>{t("security.checkDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div>
          <Button variant="outline" className="min-h-11" disabled={check.isPending} onClick={() => check.mutate()}>
            {check.isPending ? t("security.checking") : t("security.checkAction")}
          </Button>
        </div>
        {check.isError ? (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, check.error)}
          </Notice>
        ) : result?.ok ? (
          <Notice tone="info" title={t("security.checkOkTitle")}>
            {t("security.checkOkBody", { entries: formatCount(result.entries) })}
          </Notice>
        ) : result ? (
          <Notice tone="danger" title={t("security.checkBadTitle")}>
            {t("security.checkBadBody", { problems: formatCount(result.problems.length) })}
          </Notice>
        ) : null}
      </CardContent>
    </Card>
  );
}
