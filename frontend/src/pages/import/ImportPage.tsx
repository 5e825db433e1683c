// The import page: a four-step wizard from a picked workbook or text file to income and expense entries of the book.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useActiveBook } from "../../app/hooks";
import type { ImportRunResult, MappedImport, PickedImportFile } from "../../bridge/api_import";
import { cn } from "../../components/cn";
import { ColumnsStep } from "./ColumnsStep";
import { FileStep } from "./FileStep";
import { wizardStep, type WizardStep } from "./importLogic";
import { PreviewStep } from "./PreviewStep";
import { ResultStep } from "./ResultStep";

interface Wizard {
  file: PickedImportFile | null;
  sheet: string | null;
  mapped: MappedImport | null;
  result: ImportRunResult | null;
}

const START: Wizard = { file: null, sheet: null, mapped: null, result: null };

const STEPS: ReadonlyArray<{ step: WizardStep; key: string }> = [
  { step: 1, key: "import.step1" },
  { step: 2, key: "import.step2" },
  { step: 3, key: "import.step3" },
  { step: 4, key: "import.step4" },
];

function StepIndicator({ current }: { current: WizardStep }) {
  const { t } = useTranslation();
  return (
    <ol aria-label={t("import.stepsLabel")} className="flex flex-wrap gap-2">
      {STEPS.map(({ step, key }) => {
        const isCurrent = step === current;
        return (
          <li
            key={step}
            aria-current={isCurrent ? "step" : undefined}
            className={cn(
              "flex items-center gap-2 rounded-full border px-3 py-1.5 text-sm",
              isCurrent ? "border-primary bg-primary font-medium text-primary-foreground" : "border-border text-muted-foreground",
            )}
          >
            <span className="tabular">{step}</span>
            <span className="steady-weight" data-text={t(key)}>
              {t(key)}
            </span>
          </li>
        );
      })}
    </ol>
  );
}

export function ImportPage() {
  const book = useActiveBook();
  const [wizard, setWizard] = useState<Wizard>(START);
  const step = wizardStep(wizard);
  const reset = () => setWizard(START);

  return (
    <div className="flex flex-col gap-6">
      <StepIndicator current={step} />
      {step === 1 && (
        <FileStep
          bookId={book.id}
          onPicked={(file) =>
            setWizard({ ...START, file, sheet: file.sheets.length === 1 ? (file.sheets[0]?.name ?? null) : null })
          }
        />
      )}
      {step === 2 && wizard.file && (
        <ColumnsStep
          bookId={book.id}
          file={wizard.file}
          sheet={wizard.sheet}
          onSheet={(sheet) => setWizard((current) => ({ ...current, sheet }))}
          onMapped={(mapped) => setWizard((current) => ({ ...current, mapped }))}
          onOtherFile={reset}
        />
      )}
      {step === 3 && wizard.mapped && (
        <PreviewStep
          bookId={book.id}
          mapped={wizard.mapped}
          onBack={() => setWizard((current) => ({ ...current, mapped: null }))}
          onDone={(result) => setWizard((current) => ({ ...current, result }))}
        />
      )}
      {step === 4 && wizard.result && <ResultStep result={wizard.result} currency={book.currency} onAgain={reset} />}
    </div>
  );
}
