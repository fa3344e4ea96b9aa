import { Pagination, Table, type TableProps } from "antd";
import { useEffect, useState, type ReactNode } from "react";

export interface FitTableProps<T> extends Omit<TableProps<T>, "pagination" | "dataSource"> {
  scrollX?: number | string;
  defaultPageSize?: number;
  paginated?: boolean;
  resetKey?: unknown;
  totalSuffix?: string;
  footerExtra?: ReactNode;
  rows: T[];
}

/** Last valid page for `count` rows at `size` per page (at least 1). */
export function clampPage(page: number, count: number, size: number): number {
  const last = Math.max(1, Math.ceil(count / size));
  return Math.min(page, last);
}

export function FitTable<T extends object>(props: FitTableProps<T>) {
  const { scrollX, defaultPageSize = 10, paginated = true, resetKey, totalSuffix = "条", footerExtra, rows, ...rest } = props;
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(defaultPageSize);
  useEffect(() => setPage(1), [resetKey]);
  useEffect(() => setPage((p) => clampPage(p, rows.length, size)), [rows.length, size]);
  const shown = paginated ? rows.slice((page - 1) * size, page * size) : rows;
  return (
    <div style={{ display: "flex", flexDirection: "column", minHeight: 0, flex: 1 }}>
      <div className="table-fit-scroll">
        <Table<T> {...rest} dataSource={shown} pagination={false} scroll={scrollX ? { x: scrollX } : undefined} />
      </div>
      {(paginated || footerExtra) && (
        <div style={{ display: "flex", justifyContent: "space-between", alignItems: "center", paddingTop: 8 }}>
          <div>{footerExtra}</div>
          {paginated && (
            <Pagination
              current={page}
              pageSize={size}
              total={rows.length}
              showSizeChanger
              showTotal={(t) => `共 ${t} ${totalSuffix}`}
              onChange={(p, s) => {
                setPage(p);
                setSize(s);
              }}
            />
          )}
        </div>
      )}
    </div>
  );
}
