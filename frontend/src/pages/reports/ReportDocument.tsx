// A report document as the back end built it: heading, headline figures, charts, tables, notes and the paper footer.
import { useTranslation } from "react-i18next";
import type { ColumnKind, ReportStat, ReportTable, ReportView } from "../../bridge/api_reports";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { cn } from "../../components/cn";
import { formatDate } from "../../format/dates";
import { formatCount } from "../../format/numbers";
import { ReportChartCard } from "./ReportChartCard";
import { cellDisplay, integerOf } from "./reportValues";

const RIGHT_ALIGNED: ReadonlySet<string> = new Set(["money", "number", "percent"]);
const SUB_ROW_INDENT = "   ";

function statColour(stat: ReportStat): string | undefined {
  if (stat.tone === "income") return "text-income";
  if (stat.tone === "expense") return "text-expense";
  // Only a figure without a tone is coloured by its sign; any other tone is drawn plainly.
  if (stat.tone === null && stat.value.t === "money" && integerOf(stat.value.v) < 0n) return "text-expense";
  return undefined;
}

function StatGrid({ stats, currency }: { stats: ReportStat[]; currency: string }) {
  return (
    <dl className="grid gap-4 [grid-template-columns:repeat(auto-fill,minmax(15rem,1fr))]">
      {stats.map((stat, i) => (
        <div key={`${stat.label}-${i}`} className="flex flex-col gap-1 rounded-xl border border-border bg-card p-5">
          <dt className="text-muted-foreground">{stat.label}</dt>
          <dd className={cn("tabular text-2xl font-semibold", statColour(stat))}>{cellDisplay(stat.value, currency)}</dd>
          {stat.hint !== null && <dd className="text-sm text-muted-foreground">{stat.hint}</dd>}
        </div>
      ))}
    </dl>
  );
}

function cellClass(kind: ColumnKind | "text"): string | undefined {
  if (RIGHT_ALIGNED.has(kind)) return "tabular whitespace-nowrap text-right";
  if (kind === "date") return "tabular whitespace-nowrap";
  return undefined;
}

function TableCard({ table, currency, index }: { table: ReportTable; currency: string; index: number }) {
  const { t } = useTranslation();
  const kindAt = (i: number): ColumnKind | "text" => table.columns[i]?.kind ?? "text";
  const headingId = `report-table-${index}`;
  const cut = table.rowCount > table.rows.length;
  return (
    <Card>
      {table.title !== null && (
        <CardHeader>
          <CardTitle id={headingId}>{table.title}</CardTitle>
        </CardHeader>
      )}
      <CardContent className="flex flex-col gap-3">
        <div className="overflow-x-auto">
          <table className="w-full border-collapse" aria-labelledby={table.title !== null ? headingId : undefined}>
            <thead>
              <tr className="border-b border-border">
                {table.columns.map((column, i) => (
                  <th key={i} scope="col" className={cn("px-2 py-1.5 text-left font-medium", cellClass(column.kind))}>
                    {column.label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {table.rows.length === 0 ? (
                <tr>
                  <td colSpan={Math.max(1, table.columns.length)} className="px-2 py-3 text-muted-foreground">
                    {t("reports.noRows")}
                  </td>
                </tr>
              ) : (
                table.rows.map((row, r) => (
                  <tr key={r} className="border-b border-border last:border-0">
                    {row.map((cell, i) => {
                      const subRow = cell.t === "text" && cell.v.startsWith(SUB_ROW_INDENT);
                      return (
                        <td key={i} className={cn("px-2 py-1.5", cellClass(kindAt(i)), subRow && "pl-8")}>
                          {subRow ? cell.v.trimStart() : cellDisplay(cell, currency)}
                        </td>
                      );
                    })}
                  </tr>
                ))
              )}
            </tbody>
            {table.total !== null && (
              <tfoot>
                <tr className="border-t-4 border-double border-border font-semibold">
                  {table.total.map((cell, i) => (
                    <td key={i} className={cn("px-2 py-1.5", cellClass(kindAt(i)))}>
                      {cellDisplay(cell, currency)}
                    </td>
                  ))}
                </tr>
              </tfoot>
            )}
          </table>
        </div>
        {cut && (
          <p className="text-sm">
            {t("reports.rowsCut", { shown: formatCount(table.rows.length), total: formatCount(table.rowCount) })}
          </p>
        )}
        {table.note !== null && <p className="text-sm text-muted-foreground">{table.note}</p>}
      </CardContent>
    </Card>
  );
}

export function ReportDocument({ view }: { view: ReportView }) {
  const { t } = useTranslation();
  const byline = [view.subject, view.period].filter((part): part is string => part !== null && part !== "");
  let generatedOn = view.generatedOn;
  try {
    generatedOn = formatDate(view.generatedOn);
  } catch {
    // A date the display cannot read is shown as it came.
  }
  return (
    <article className="flex flex-col gap-6" aria-labelledby="report-title">
      <header className="flex flex-col gap-1">
        <h2 id="report-title" className="text-2xl font-semibold">
          {view.title}
        </h2>
        {byline.length > 0 && <p className="text-muted-foreground">{byline.join(" · ")}</p>}
      </header>
      {view.stats.length > 0 && <StatGrid stats={view.stats} currency={view.currency} />}
      {view.charts.map((chart, i) => (
        <ReportChartCard key={`${view.kind}-chart-${i}`} chart={chart} currency={view.currency} />
      ))}
      {view.tables.map((table, i) => (
        <TableCard key={`${view.kind}-table-${i}`} table={table} currency={view.currency} index={i} />
      ))}
      {view.notes.length > 0 && (
        <ul className="flex flex-col gap-1 text-sm text-muted-foreground">
          {view.notes.map((note, i) => (
            <li key={i}>{note}</li>
          ))}
        </ul>
      )}
      <footer className="hidden text-sm print:block">{t("reports.printFooter", { date: generatedOn })}</footer>
    </article>
  );
}
