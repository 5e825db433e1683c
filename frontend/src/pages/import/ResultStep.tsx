// The wizard's last step: what the run wrote, where its safety backup lies, and the roads onward.
import { CircleCheck } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import type { ImportRunResult } from "../../bridge/api_import";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { formatMoney } from "../../format/money";
import { formatCount } from "../../format/numbers";

function Line({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="tabular">{children}</dd>
    </>
  );
}

export function ResultStep({ result, currency, onAgain }: { result: ImportRunResult; currency: string; onAgain: () => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <CircleCheck aria-hidden="true" className="size-6 shrink-0 text-income" />
          {t("import.doneTitle", { n: formatCount(result.imported) })}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-5">
        <dl className="grid grid-cols-1 gap-x-6 gap-y-2 sm:grid-cols-[auto_1fr]">
          <Line label={t("import.doneIncome")}>{formatMoney({ minor: result.incomeTotal, currency })}</Line>
          <Line label={t("import.doneExpense")}>{formatMoney({ minor: result.expenseTotal, currency })}</Line>
          {result.skippedErrors > 0 && <Line label={t("import.doneSkippedErrors")}>{formatCount(result.skippedErrors)}</Line>}
          {result.skippedDuplicates > 0 && (
            <Line label={t("import.doneSkippedDuplicates")}>{formatCount(result.skippedDuplicates)}</Line>
          )}
          <Line label={t("import.doneBatch")}>{result.batchId}</Line>
          <dt className="text-muted-foreground">{t("import.doneBackup")}</dt>
          <dd className="text-sm break-all">{result.backupFile}</dd>
        </dl>
        <p className="text-sm text-muted-foreground">{t("import.doneHint")}</p>
        <div className="flex flex-wrap gap-2">
          <Button className="min-h-11" onClick={() => navigate("/expense")}>
            {t("import.seeExpenses")}
          </Button>
          <Button className="min-h-11" onClick={() => navigate("/income")}>
            {t("import.seeIncome")}
          </Button>
          <Button variant="outline" className="min-h-11" onClick={onAgain}>
            {t("import.again")}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
