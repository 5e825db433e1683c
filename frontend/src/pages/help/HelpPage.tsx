// The help page: topic list (or drop-down on narrow windows) and the chosen topic, kept in the address's "konu".
import { useTranslation } from "react-i18next";
import { useSearchParams } from "react-router";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { cn } from "../../components/cn";
import { SelectBox } from "../../components/SelectBox";
import { useMediaQuery } from "../../components/useMediaQuery";
import { HELP_TOPICS, helpTopicOf, type HelpSection } from "./topics";

const WIDE_QUERY = "(min-width: 1280px)";

function SectionBody({ section }: { section: HelpSection }) {
  if ("steps" in section) {
    return (
      <ol className="flex list-decimal flex-col gap-2 pl-6">
        {section.steps.map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ol>
    );
  }
  if ("points" in section) {
    return (
      <ul className="flex list-disc flex-col gap-2 pl-6">
        {section.points.map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ul>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      {section.text.map((paragraph) => (
        <p key={paragraph}>{paragraph}</p>
      ))}
    </div>
  );
}

export function HelpPage() {
  const { t } = useTranslation();
  const [params, setParams] = useSearchParams();
  const topic = helpTopicOf(params.get("konu"));
  const wide = useMediaQuery(WIDE_QUERY);
  const choose = (id: string) => {
    const next = new URLSearchParams(params);
    next.set("konu", id);
    setParams(next, { replace: true });
  };

  return (
    <div className={cn("flex gap-6", wide ? "flex-row" : "flex-col")}>
      {wide ? (
        <nav aria-label={t("help.topicsLabel")} className="w-72 shrink-0">
          <ul className="flex flex-col gap-1">
            {HELP_TOPICS.map((item) => {
              const current = item.id === topic.id;
              return (
                <li key={item.id}>
                  <button
                    type="button"
                    aria-current={current ? "page" : undefined}
                    onClick={() => choose(item.id)}
                    className={cn(
                      "min-h-11 w-full rounded-md px-3 py-2 text-left",
                      "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
                      current ? "bg-accent font-medium text-accent-foreground" : "hover:bg-accent/60",
                    )}
                  >
                    {item.title}
                  </button>
                </li>
              );
            })}
          </ul>
        </nav>
      ) : (
        <div className="flex flex-col gap-1.5">
          <label htmlFor="help-topic" className="font-medium">
            {t("help.topicsLabel")}
          </label>
          <SelectBox
            id="help-topic"
            value={topic.id}
            onChange={(id) => id && choose(id)}
            options={HELP_TOPICS.map((item) => ({ value: item.id, label: item.title }))}
          />
        </div>
      )}
      <article className="flex min-w-0 max-w-3xl flex-1 flex-col gap-4">
        <h2 className="text-2xl font-semibold">{topic.title}</h2>
        <p className="text-lg text-muted-foreground">{topic.summary}</p>
        {topic.sections.map((section) => (
          <Card key={section.heading}>
            <CardHeader>
              <CardTitle className="text-base">{section.heading}</CardTitle>
            </CardHeader>
            <CardContent>
              <SectionBody section={section} />
            </CardContent>
          </Card>
        ))}
        <p className="text-sm text-muted-foreground">{t("help.offlineNote")}</p>
      </article>
    </div>
  );
}
