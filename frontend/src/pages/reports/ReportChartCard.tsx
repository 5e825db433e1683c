// One chart of a report in its card: the drawing of its kind (bars, share, line, progress) or the same values as a table.
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { ReportChart, SeriesTone } from "../../bridge/api_reports";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import {
  LINE_HEIGHT,
  LINE_WIDTH,
  barScale,
  chartValueDisplay,
  lineGeometry,
  moneyDisplay,
  percentDisplay,
  progressBar,
  seriesValue,
  shareItems,
} from "./reportValues";
import { formatCount } from "../../format/numbers";

const TONE_COLOUR: Record<SeriesTone, string> = {
  income: "var(--chart-income)",
  expense: "var(--chart-expense)",
  neutral: "var(--primary)",
};

function toneColour(tone: string): string {
  return TONE_COLOUR[tone as SeriesTone] ?? TONE_COLOUR.neutral;
}

interface DrawingProps {
  chart: ReportChart;
  currency: string;
}

function BarsDrawing({ chart, currency }: DrawingProps) {
  const { t } = useTranslation();
  const scale = barScale(chart);
  return (
    <div className="flex flex-col gap-2">
      <div
        role="img"
        aria-label={t("reports.chartSummary", { title: chart.title, n: formatCount(chart.labels.length) })}
        className="overflow-x-auto"
      >
        <div className="flex items-end gap-1">
          {chart.labels.map((label, i) => (
            <div key={`${label}-${i}`} className="flex w-16 shrink-0 flex-col items-center gap-1">
              <div className="flex h-44 items-end gap-0.5 border-b border-border">
                {chart.series.map((series, s) => {
                  const value = seriesValue(series, i);
                  return (
                    <div
                      key={s}
                      data-testid="bar"
                      title={`${label} · ${series.name}: ${moneyDisplay(value, currency)}`}
                      className="w-4 rounded-t-sm"
                      style={{ height: `${scale.height(value)}%`, backgroundColor: toneColour(series.tone) }}
                    />
                  );
                })}
              </div>
              <span className="w-full break-words text-center text-xs leading-tight text-muted-foreground" aria-hidden="true">
                {label}
              </span>
            </div>
          ))}
        </div>
      </div>
      <p className="text-sm text-muted-foreground">{t("reports.chartMax", { amount: moneyDisplay(scale.top, currency) })}</p>
    </div>
  );
}

/** A row of the share and progress drawings: the label, a bar of the given length and the figures on the right. */
function MeterRow({ label, length, colour, children }: { label: string; length: number; colour: string; children: ReactNode }) {
  return (
    <li className="grid grid-cols-[minmax(0,12rem)_1fr_auto] items-center gap-3">
      <span className="truncate" title={label}>
        {label}
      </span>
      <span className="h-3 rounded-sm bg-muted" aria-hidden="true">
        <span data-testid="meter-bar" className="block h-3 rounded-sm" style={{ width: `${length}%`, backgroundColor: colour }} />
      </span>
      <span className="tabular min-w-44 whitespace-nowrap text-right">{children}</span>
    </li>
  );
}

function ShareDrawing({ chart, currency }: DrawingProps) {
  const { t } = useTranslation();
  const series = chart.series[0];
  if (!series) return null;
  const colour = toneColour(series.tone);
  return (
    <ul className="flex flex-col gap-2">
      {shareItems(chart).map((item, i) => {
        const label = item.merged > 0 ? t("reports.other", { n: formatCount(item.merged) }) : item.label;
        return (
          <MeterRow key={`${label}-${i}`} label={label} length={item.length} colour={colour}>
            {moneyDisplay(item.value, currency)}
            <span className="ml-2 text-sm text-muted-foreground">
              {item.share === null ? "" : percentDisplay(item.share.toString())}
            </span>
          </MeterRow>
        );
      })}
    </ul>
  );
}

function LineDrawing({ chart, currency }: DrawingProps) {
  const { t } = useTranslation();
  const geometry = lineGeometry(chart);
  if (!geometry) return null;
  const colour = toneColour(chart.series[0]?.tone ?? "neutral");
  const path = geometry.points.map((point) => `${point.x},${point.y}`).join(" ");
  return (
    <div className="flex flex-col gap-2">
      <svg
        role="img"
        aria-label={t("reports.chartSummary", { title: chart.title, n: formatCount(chart.labels.length) })}
        viewBox={`0 0 ${LINE_WIDTH} ${LINE_HEIGHT}`}
        preserveAspectRatio="none"
        className="h-52 w-full"
      >
        <line x1={12} x2={708} y1={geometry.zeroY} y2={geometry.zeroY} stroke="var(--border)" strokeWidth={1} />
        {geometry.points.length >= 2 && (
          <polyline points={path} fill="none" stroke={colour} strokeWidth={2} vectorEffect="non-scaling-stroke" />
        )}
        {geometry.points.map((point, i) => (
          <circle key={i} cx={point.x} cy={point.y} r={4} fill={colour} stroke="var(--card)" strokeWidth={2}>
            <title>{`${point.label}: ${moneyDisplay(point.value, currency)}`}</title>
          </circle>
        ))}
      </svg>
      <div className="flex justify-between gap-2 text-xs text-muted-foreground" aria-hidden="true">
        {geometry.shownLabels.map((i) => (
          <span key={i}>{chart.labels[i]}</span>
        ))}
      </div>
      {geometry.lowest !== null && geometry.highest !== null && (
        <p className="text-sm text-muted-foreground">
          {t("reports.chartRange", {
            low: moneyDisplay(geometry.lowest, currency),
            high: moneyDisplay(geometry.highest, currency),
          })}
        </p>
      )}
    </div>
  );
}

function ProgressDrawing({ chart }: DrawingProps) {
  const { t } = useTranslation();
  const series = chart.series[0];
  if (!series) return null;
  return (
    <ul className="flex flex-col gap-2">
      {chart.labels.map((label, i) => {
        const value = seriesValue(series, i);
        const bar = progressBar(value);
        return (
          <MeterRow
            key={`${label}-${i}`}
            label={label}
            length={bar.length}
            colour={bar.over ? TONE_COLOUR.expense : TONE_COLOUR.neutral}
          >
            {percentDisplay(value)}
            {bar.over && <strong className="ml-2">{t("reports.overLimit")}</strong>}
          </MeterRow>
        );
      })}
    </ul>
  );
}

const DRAWINGS = { bars: BarsDrawing, share: ShareDrawing, line: LineDrawing, progress: ProgressDrawing };

function ChartTable({ chart, currency }: DrawingProps) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full border-collapse" aria-label={chart.title}>
        <thead>
          <tr className="border-b border-border">
            <th scope="col" className="px-2 py-1.5" />
            {chart.series.map((series, s) => (
              <th key={s} scope="col" className="px-2 py-1.5 text-right font-medium">
                {series.name}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {chart.labels.map((label, i) => (
            <tr key={`${label}-${i}`} className="border-b border-border last:border-0">
              <th scope="row" className="px-2 py-1.5 text-left font-normal">
                {label}
              </th>
              {chart.series.map((series, s) => (
                <td key={s} className="tabular whitespace-nowrap px-2 py-1.5 text-right">
                  {chartValueDisplay(chart, seriesValue(series, i), currency)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function ReportChartCard({ chart, currency }: DrawingProps) {
  const { t } = useTranslation();
  const [asTable, setAsTable] = useState(false);
  const Drawing = DRAWINGS[chart.kind] ?? BarsDrawing;
  return (
    <Card className="break-inside-avoid">
      <CardHeader className="flex-row flex-wrap items-center justify-between gap-2">
        <CardTitle>{chart.title}</CardTitle>
        <Button variant="outline" size="sm" className="no-print" onClick={() => setAsTable((shown) => !shown)}>
          {t(asTable ? "reports.showChart" : "reports.showTable")}
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {!asTable && chart.series.length > 1 && (
          <ul aria-label={t("reports.legend")} className="flex flex-wrap gap-4 text-sm">
            {chart.series.map((series, s) => (
              <li key={s} className="flex items-center gap-2">
                <span aria-hidden="true" className="size-3 rounded-sm" style={{ backgroundColor: toneColour(series.tone) }} />
                {series.name}
              </li>
            ))}
          </ul>
        )}
        {asTable ? <ChartTable chart={chart} currency={currency} /> : <Drawing chart={chart} currency={currency} />}
      </CardContent>
    </Card>
  );
}
