// A card holding one list of a page, named by the card's title so a screen reader announces what the list is.
import type { ReactNode } from "react";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";

export function ListCard({ id, title, children }: { id: string; title: ReactNode; children: ReactNode }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle id={id}>{title}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul aria-labelledby={id} className="flex flex-col divide-y divide-border">
          {children}
        </ul>
      </CardContent>
    </Card>
  );
}
